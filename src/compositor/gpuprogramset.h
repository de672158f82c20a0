#pragma once

#include <QByteArray>
#include <QOpenGLShaderProgram>
#include <QString>

#include <memory>
#include <vector>

// The compiled programs cached under one name in the GL runtime: one program for a built-in, one
// per pass for a package pipeline.
struct GpuProgramSet {
    QString name;
    // For package programs the signature of the shader sources they were built from
    // (effectPipelineSignature).
    QByteArray signature;
    std::vector<std::unique_ptr<QOpenGLShaderProgram>> passPrograms;
    // Every program compiled and linked. A package set that is not ready records that its sources
    // failed: they are not compiled again while the signature stays the same.
    bool ready = false;
};
