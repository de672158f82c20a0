/*
 * Passes each block through the children in the order they were added, each working in place on
 * the result of the one before. Parameter changes go from setParameter() through the name table to
 * a setter. A chain without children leaves the block as it is and has a latency of 0.
 */
#include "playback/audiofx/chainprocessor.h"

namespace tovel {

void ChainProcessor::bindParameter(const QString &name, std::function<void(float)> setter)
{
    m_parameters.insert(name, std::move(setter));
}

void ChainProcessor::setParameter(const QString &name, float value)
{
    const auto it = m_parameters.constFind(name);
    // Calling an empty std::function would throw, so a name bound to one is passed over too.
    if (it != m_parameters.constEnd() && *it)
        (*it)(value);
}

void ChainProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    for (auto &child : m_children)
        child->prepare(spec);
}

void ChainProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    for (auto &child : m_children)
        child->process(block);
}

void ChainProcessor::reset()
{
    for (auto &child : m_children)
        child->reset();
}

int ChainProcessor::getLatencySamples() const
{
    int total = 0;
    for (const auto &child : m_children)
        total += child->getLatencySamples();
    return total;
}

} // namespace tovel
