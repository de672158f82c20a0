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

bool checkOrtOutputs(const std::vector<Ort::Value> &outputs, const std::vector<std::string> &names,
                     const std::vector<OrtOutputNeed> &needs, const QString &model, QString *error)
{
    const auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (outputs.size() != needs.size())
        return fail(QStringLiteral("%1 returned %2 outputs; expected %3.").arg(model).arg(outputs.size()).arg(needs.size()));
    try {
        for (size_t i = 0; i < needs.size(); ++i) {
            const QString name = i < names.size() ? QString::fromStdString(names[i]) : QString::number(i + 1);
            const Ort::Value &value = outputs[i];
            const OrtOutputNeed &need = needs[i];
            if (!value.IsTensor() || value.GetTensorTypeAndShapeInfo().GetElementType() != need.type)
                return fail(QStringLiteral("%1 output %2 is not a %3 tensor.").arg(model, name, typeName(need.type)));
            const Ort::TensorTypeAndShapeInfo info = value.GetTensorTypeAndShapeInfo();
            const size_t rank = info.GetDimensionsCount();
            if (need.rank >= 0 && rank != static_cast<size_t>(need.rank))
                return fail(QStringLiteral("%1 output %2 has rank %3; expected %4.").arg(model, name).arg(rank).arg(need.rank));
            const size_t count = info.GetElementCount();
            if (count < need.elements)
                return fail(QStringLiteral("%1 output %2 holds %3 values; %4 are read.")
                                .arg(model, name).arg(count).arg(need.elements));
        }
    } catch (const Ort::Exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return true;
}
