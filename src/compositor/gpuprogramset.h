#pragma once

#include <QOpenGLShaderProgram>
#include <QString>

#include <memory>
#include <vector>

// The compiled programs cached under one name in the GL runtime: one program for a built-in, one
// per pass for a package pipeline.
struct GpuProgramSet {
    QString name;
    // For package programs the text identifying the shader sources they were built from.
    QString signature;
    std::vector<std::unique_ptr<QOpenGLShaderProgram>> passPrograms;
    // Every program compiled and linked.
    bool ready = false;
};
