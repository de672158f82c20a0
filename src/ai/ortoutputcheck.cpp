/*
 * Compares what a model run returned with what the caller is about to read, and stops at the first
 * mismatch. checkOrtOutputs compares the number of outputs, then hands each one to checkOrtOutput,
 * which tests type, rank and element count in that order.
 */
#include "ai/ortoutputcheck.h"

namespace {

QString typeName(ONNXTensorElementDataType type)
{
    switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT: return QStringLiteral("float");
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64: return QStringLiteral("int64");
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32: return QStringLiteral("int32");
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8: return QStringLiteral("uint8");
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL: return QStringLiteral("bool");
    default: return QStringLiteral("type %1").arg(static_cast<int>(type));
    }
}

} // namespace

bool checkOrtOutput(const Ort::Value &output, const std::string &name, const OrtOutputNeed &need, const QString &model,
                    QString *error)
{
    const auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QString label = QString::fromStdString(name);
    // The wrapper's calls report errors by throwing; caught here, they become a message and false
    // like the other failures.
    try {
        // The tensor test comes first because the element type can be asked of a tensor only.
        if (!output.IsTensor() || output.GetTensorTypeAndShapeInfo().GetElementType() != need.type)
            return fail(QStringLiteral("%1 output %2 is not a %3 tensor.").arg(model, label, typeName(need.type)));
        const Ort::TensorTypeAndShapeInfo info = output.GetTensorTypeAndShapeInfo();
        const size_t rank = info.GetDimensionsCount();
        // The sign is tested before the cast, which would turn -1 into a huge rank.
        if (need.rank >= 0 && rank != static_cast<size_t>(need.rank))
            return fail(QStringLiteral("%1 output %2 has rank %3; expected %4.").arg(model, label).arg(rank).arg(need.rank));
        const size_t count = info.GetElementCount();
        if (need.exact && count != need.elements)
            return fail(QStringLiteral("%1 output %2 holds %3 values; %4 are expected.")
                            .arg(model, label).arg(count).arg(need.elements));
        // Without exact, a surplus passes: for a need of 2880, 3000 values are accepted and 2304
        // are not.
        if (count < need.elements)
            return fail(QStringLiteral("%1 output %2 holds %3 values; %4 are read.").arg(model, label).arg(count).arg(need.elements));
    } catch (const Ort::Exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return true;
}

bool checkOrtOutputs(const std::vector<Ort::Value> &outputs, const std::vector<std::string> &names,
                     const std::vector<OrtOutputNeed> &needs, const QString &model, QString *error)
{
    if (outputs.size() != needs.size()) {
        if (error)
            *error = QStringLiteral("%1 returned %2 outputs; expected %3.").arg(model).arg(outputs.size()).arg(needs.size());
        return false;
    }
    for (size_t i = 0; i < needs.size(); ++i) {
        // A name list that is too short gives way to the position counted from 1, so the third
        // output is called "3".
        const std::string name = i < names.size() ? names[i] : std::to_string(i + 1);
        if (!checkOrtOutput(outputs[i], name, needs[i], model, error))
            return false;
    }
    return true;
}
