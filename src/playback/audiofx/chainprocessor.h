#pragma once

#include "playback/audiofx/audioeffectprocessor.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tovel {

// One audio effect instance: its processors in signal order and the table from the effect's
// parameter names to setters. The setters point at children of the same chain, so a chain is never
// copied.
class ChainProcessor final : public AudioEffectProcessor {
public:
    ChainProcessor() = default;
    ChainProcessor(const ChainProcessor &) = delete;
    ChainProcessor &operator=(const ChainProcessor &) = delete;

    // Appends a new processor; the order of the calls is the signal order.
    template <typename T, typename... Args>
    T *add(Args &&...args)
    {
        auto processor = std::make_unique<T>(std::forward<Args>(args)...);
        T *raw = processor.get();
        m_children.push_back(std::move(processor));
        return raw;
    }

    // Binds a parameter name to a member setter of one of the chain's processors.
    template <typename T>
    void bind(const QString &name, T *processor, void (T::*setter)(float))
    {
        bindParameter(name, [processor, setter](float value) { (processor->*setter)(value); });
    }

    // Binds a name to any function, for values that must be converted first. A name bound again
    // replaces the earlier function.
    void bindParameter(const QString &name, std::function<void(float)> setter);

    // Calls the function bound to the name (exact, case-sensitive); names not bound are ignored.
    void setParameter(const QString &name, float value);
    bool hasParameter(const QString &name) const { return m_parameters.contains(name); }
    QStringList parameterNames() const { return m_parameters.keys(); }

    const std::vector<std::unique_ptr<AudioEffectProcessor>> &children() const { return m_children; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;
    int getLatencySamples() const override;

private:
    std::vector<std::unique_ptr<AudioEffectProcessor>> m_children;
    QHash<QString, std::function<void(float)>> m_parameters;
};

} // namespace tovel
