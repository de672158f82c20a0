#pragma once

#include <onnxruntime_cxx_api.h>

#include <QString>

#include <string>
#include <vector>

// What an engine reads of one output of a model run: its element type, its rank when the engine reads
// it by shape (-1: any), and how many elements it reads: at least that many, or exactly that many when
// the engine hands the values on as a tensor of a fixed shape.
struct OrtOutputNeed {
    ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT;
    int rank = -1;
    size_t elements = 0;
    bool exact = false;
};

// Checks one output, picked by name, before anything is read from it. On false `error` (when not
// null) says what it held, e.g. "vision_encoder.onnx output feats2 holds 262144 values; 1048576 are
// expected.".
bool checkOrtOutput(const Ort::Value &output, const std::string &name, const OrtOutputNeed &need, const QString &model,
                    QString *error);

// Checks the outputs of a run before anything is read from them: one output per need, each a tensor
// of the type, rank and at least the element count needed. On false `error` (when not null) names
// the model, the output and what it held, e.g. "deepfilter.onnx output coefs holds 2304 values; 2880
// are read.". `names` are the output names in run order, for the message.
bool checkOrtOutputs(const std::vector<Ort::Value> &outputs, const std::vector<std::string> &names,
                     const std::vector<OrtOutputNeed> &needs, const QString &model, QString *error);
