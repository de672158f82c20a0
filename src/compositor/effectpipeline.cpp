/*
 * Reads a manifest's shader pipeline in dependency order: buffers and textures first, then the
 * passes, whose inputs and outputs are checked against the names just declared. Shader sources are
 * loaded into memory along the way, and a SHA-256 over them becomes the pipeline's signature. The
 * first failed check ends the parse with a message and false, which can leave the output partly
 * filled. The valid flag is therefore set last, after all passes have been accepted.
 */
#include "compositor/effectpipeline.h"

#include "files/resourcesearchpaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>

namespace {

// Returns false in every case, so that a check can report and leave in one statement; a null error
// just loses the message.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

// Depends on the fragment sources and their order alone: pipelines that differ only in buffers,
// textures, inputs or outputs get the same signature.
QByteArray effectPipelineSignature(const EffectPipeline &pipeline)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes the number's raw bytes in the machine's own byte order, so signatures are comparable
    // only between machines that share it.
    const auto addCount = [&hash](qint64 n) {
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&n), sizeof n));
    };
    addCount(pipeline.passes.size());
    for (const EffectPipeline::Pass &pass : pipeline.passes) {
        // Each text with its length, so that no two different lists of texts run together alike.
        const QByteArray source = pass.fragmentSource.toUtf8();
        // For example, "ab","c" and "a","bc" both join to "abc", but with lengths they are hashed
        // as 2,ab,1,c and 1,a,2,bc.
        addCount(source.size());
        hash.addData(source);
    }
    return hash.result();
}

// Checks one input on its own and writes to *out only once it is accepted. Whether a buffer or
// texture id was declared is left to parseEffectPipeline(), which holds the names.
bool parsePassInput(const QJsonObject &input, int maxSourceIndex, EffectPipeline::PassInput *out, QString *error)
{
    using Kind = EffectPipeline::PassInput::Kind;
    const QString type = input.value(QLatin1String("type")).toString();
    if (type == QLatin1String("source_texture")) {
        // A missing index, or one that is not a whole number, counts as 0. With maxSourceIndex 1,
        // indexes 0 and 1 pass and 2 is refused.
        const int index = input.value(QLatin1String("index")).toInt(0);
        if (index < 0 || index > maxSourceIndex)
            return fail(error, QStringLiteral("source_texture index %1 out of range (0..%2)").arg(index).arg(maxSourceIndex));
        out->kind = Kind::SourceTexture;
        out->sourceIndex = index;
        return true;
    }
    if (type == QLatin1String("buffer")) {
        const QString id = input.value(QLatin1String("id")).toString();
        if (id.isEmpty())
            return fail(error, QStringLiteral("buffer input missing id"));
        out->kind = Kind::Buffer;
        out->bufferId = id;
        return true;
    }
    if (type == QLatin1String("texture")) {
        const QString id = input.value(QLatin1String("id")).toString();
        if (id.isEmpty())
            return fail(error, QStringLiteral("texture input missing id"));
        out->kind = Kind::Texture;
        out->textureId = id;
        return true;
    }
    return fail(error, QStringLiteral("unknown pass input type '%1'").arg(type));
}

// As with the inputs, only the form is checked here; the caller compares a buffer id with the
// declared buffers.
bool parsePassOutput(const QJsonObject &output, EffectPipeline::PassOutput *out, QString *error)
{
    using Target = EffectPipeline::PassOutput::Target;
    const QString type = output.value(QLatin1String("type")).toString();
    if (type == QLatin1String("canvas")) {
        out->target = Target::Canvas;
        return true;
    }
    if (type == QLatin1String("buffer")) {
        const QString id = output.value(QLatin1String("id")).toString();
        if (id.isEmpty())
            return fail(error, QStringLiteral("buffer output missing id"));
        out->target = Target::Buffer;
        out->bufferId = id;
        return true;
    }
    return fail(error, QStringLiteral("unknown pass output type '%1'").arg(type));
}

// Appends to the lists in *out without clearing them, so the caller must pass a fresh pipeline;
// entries from an earlier parse would stay and count as declared.
bool parseEffectPipeline(const QJsonObject &manifest, const QString &packageDir, int maxSourceIndex,
                         EffectPipeline *out, QString *error)
{
    const QJsonObject pipeline = manifest.value(QLatin1String("pipeline")).toObject();

    QSet<QString> bufferIds;
    for (const QJsonValue &element : pipeline.value(QLatin1String("intermediateBuffers")).toArray()) {
        const QJsonObject object = element.toObject();
        EffectPipeline::Buffer buffer;
        buffer.id = object.value(QLatin1String("id")).toString();
        // A missing or non-numeric scale counts as 1.0, so the check below turns away only numbers
        // of 0 or less.
        buffer.scale = object.value(QLatin1String("scale")).toDouble(1.0);
        if (buffer.id.isEmpty())
            return fail(error, QStringLiteral("intermediate buffer missing id"));
        if (!(buffer.scale > 0.0))
            return fail(error, QStringLiteral("intermediate buffer scale must be > 0"));
        out->buffers.append(buffer);
    }
    // The set answers whether a name is declared, not whether an earlier pass has written it. A
    // repeated id stays twice in the list but once in the set.
    for (const EffectPipeline::Buffer &buffer : std::as_const(out->buffers))
        bufferIds.insert(buffer.id);

    QSet<QString> textureIds;
    for (const QJsonValue &element : pipeline.value(QLatin1String("textures")).toArray()) {
        const QJsonObject object = element.toObject();
        EffectPipeline::Texture texture;
        texture.id = object.value(QLatin1String("id")).toString();
        texture.file = object.value(QLatin1String("file")).toString();
        if (texture.id.isEmpty() || texture.file.isEmpty())
            return fail(error, QStringLiteral("texture needs both id and file"));
        // Confined to the package: a manifest must not make us read arbitrary files as textures.
        texture.path = resolvePackageFile(packageDir, texture.file);
        if (texture.path.isEmpty())
            return fail(error, QStringLiteral("missing texture file '%1'").arg(texture.file));
        out->textures.append(texture);
    }
    for (const EffectPipeline::Texture &texture : std::as_const(out->textures))
        textureIds.insert(texture.id);

    const QJsonArray passes = pipeline.value(QLatin1String("passes")).toArray();
    // A manifest without a pipeline object, or with passes that are not an array, ends here too,
    // because the Qt conversions then give empty values.
    if (passes.isEmpty())
        return fail(error, QStringLiteral("pipeline has no passes"));

    for (qsizetype p = 0; p < passes.size(); ++p) {
        const QJsonObject object = passes.at(p).toObject();
        EffectPipeline::Pass pass;
        // Defaults to the position in the array. The list keeps the manifest's order whatever the
        // indexes say, and the error messages below count by position.
        pass.passIndex = object.value(QLatin1String("passIndex")).toInt(int(p));

        pass.fragmentShader = object.value(QLatin1String("fragmentShader")).toString();
        if (pass.fragmentShader.isEmpty())
            return fail(error, QStringLiteral("pass %1 missing fragmentShader").arg(p));
        // Confined to the package, like the textures.
        const QString shaderPath = resolvePackageFile(packageDir, pass.fragmentShader);
        if (shaderPath.isEmpty())
            return fail(error, QStringLiteral("missing shader file '%1'").arg(pass.fragmentShader));
        QFile shaderFile(shaderPath);
        // Text mode turns CRLF line ends into LF, so a shader saved with either kind gives the
        // same source and the same signature.
        if (!shaderFile.open(QIODevice::ReadOnly | QIODevice::Text))
            return fail(error, QStringLiteral("cannot open %1").arg(shaderPath));
        pass.fragmentSource = QString::fromUtf8(shaderFile.readAll());
        if (pass.fragmentSource.isEmpty())
            return fail(error, QStringLiteral("empty shader '%1'").arg(pass.fragmentShader));

        const QJsonArray inputs = object.value(QLatin1String("inputs")).toArray();
        // A missing or empty list stands for one input with PassInput's default values.
        if (inputs.isEmpty()) {
            pass.inputs.append(EffectPipeline::PassInput{});
        } else {
            for (const QJsonValue &inputValue : inputs) {
                EffectPipeline::PassInput input;
                if (!parsePassInput(inputValue.toObject(), maxSourceIndex, &input, error))
                    return false;
                // The kind is tested first because bufferId is filled in only for buffer inputs.
                if (input.kind == EffectPipeline::PassInput::Kind::Buffer && !bufferIds.contains(input.bufferId))
                    return fail(error, QStringLiteral("pass references unknown buffer '%1'").arg(input.bufferId));
                if (input.kind == EffectPipeline::PassInput::Kind::Texture && !textureIds.contains(input.textureId))
                    return fail(error, QStringLiteral("pass references unknown texture '%1'").arg(input.textureId));
                pass.inputs.append(input);
            }
        }

        const QJsonObject output = object.value(QLatin1String("output")).toObject();
        if (output.isEmpty()) {
            // Only the last pass may leave its output out, and then keeps PassOutput's default. Of
            // three passes, 0 and 1 must name a target while 2 need not.
            if (p != passes.size() - 1)
                return fail(error, QStringLiteral("pass %1 missing output").arg(p));
        } else {
            if (!parsePassOutput(output, &pass.output, error))
                return false;
            if (pass.output.target == EffectPipeline::PassOutput::Target::Buffer
                && !bufferIds.contains(pass.output.bufferId))
                return fail(error,
                            QStringLiteral("pass output references unknown buffer '%1'").arg(pass.output.bufferId));
            // Sampling the texture a pass draws into is a feedback loop whose result GL leaves undefined.
            if (pass.output.target == EffectPipeline::PassOutput::Target::Buffer) {
                // Needs the inputs parsed above. A pass that reads and writes "a" is refused,
                // while one pass from "a" to "b" and a second from "b" back to "a" are accepted.
                for (const EffectPipeline::PassInput &input : std::as_const(pass.inputs)) {
                    if (input.kind == EffectPipeline::PassInput::Kind::Buffer
                        && input.bufferId == pass.output.bufferId)
                        return fail(error, QStringLiteral("pass %1 reads and writes buffer '%2'")
                                               .arg(p)
                                               .arg(pass.output.bufferId));
                }
            }
        }
        out->passes.append(pass);
    }
    // Has to follow the loop, since the signature covers the complete list of passes.
    out->sourceSignature = effectPipelineSignature(*out);
    // applyEffectChain() passes over a GPU package whose pipeline lacks this flag, so a partly
    // read pipeline must not carry it.
    out->valid = true;
    return true;
}
