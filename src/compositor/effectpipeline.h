#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The GPU work of an effect or transition package: fragment-shader passes that read the source
// pictures, package textures and intermediate buffers and draw into a buffer or the output canvas.
// Read from the manifest's "pipeline" member; shader texts are read at load time.
struct EffectPipeline {
    struct Buffer {
        QString id;
        // Size as a factor of the output size; always greater than 0.
        double scale = 1.0;
    };

    struct Texture {
        QString id;
        // As written in the manifest.
        QString file;
        // The file joined to the package directory; it existed when the package was read.
        QString path;
    };

    struct PassInput {
        enum class Kind { SourceTexture = 0, Buffer = 1, Texture = 2 };
        Kind kind = Kind::SourceTexture;
        QString bufferId;
        QString textureId;
        // Which of the pictures handed to the pipeline (0 for effects; 0 outgoing, 1 incoming for
        // transitions).
        int sourceIndex = 0;
    };

    struct PassOutput {
        enum class Target { Buffer = 0, Canvas = 1 };
        Target target = Target::Canvas;
        QString bufferId;
    };

    struct Pass {
        int passIndex = 0;
        // As written in the manifest.
        QString fragmentShader;
        // The whole GLSL text of that file.
        QString fragmentSource;
        QList<PassInput> inputs;
        PassOutput output;
    };

    QString baseDir;
    QList<Buffer> buffers;
    QList<Texture> textures;
    QList<Pass> passes;
    bool valid = false;
    // The package reader's first error text; empty for a good package.
    QString error;
    // effectPipelineSignature of the passes, set once they are read, so that the GL runtime can tell
    // its compiled programs are still those of these sources without going through the texts every
    // frame. Empty in a pipeline built otherwise: the runtime then computes it on each request.
    QByteArray sourceSignature;
};

// A digest of the pass count and every pass's shader text, in order.
QByteArray effectPipelineSignature(const EffectPipeline &pipeline);

// Reads the manifest's "pipeline" member into *out, appending to its lists; sets valid on success.
// maxSourceIndex is the highest source picture a pass may read (0 for effects, 1 for transitions).
// On failure returns false with the message in *error (when not null), leaving what was read so far
// in *out and valid false.
bool parseEffectPipeline(const QJsonObject &manifest, const QString &packageDir, int maxSourceIndex,
                         EffectPipeline *out, QString *error);

// One element of a pass's "inputs".
bool parsePassInput(const QJsonObject &input, int maxSourceIndex, EffectPipeline::PassInput *out, QString *error);

// A pass's "output".
bool parsePassOutput(const QJsonObject &output, EffectPipeline::PassOutput *out, QString *error);
