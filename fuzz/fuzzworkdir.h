#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// A private scratch folder for one fuzzing process: the input is written to a file in it, the code
// under test writes below one named folder in it, and anything it leaves elsewhere is a finding.
class FuzzWorkDir {
public:
    static FuzzWorkDir &instance();
    // Qt's warnings about odd file names would drown the fuzzer's own output.
    static void silenceQtMessages();

    QString root() const { return m_root; }
    // Writes the input to <root>/input and returns that path.
    QString writeInput(const uint8_t *data, size_t size, const QString &suffix);
    // Empties the folder the code under test may write to and returns it (<root>/out/<name>).
    QString freshOutput(const QString &name);
    // Aborts when anything besides the input and the output folder was created in <root> or in
    // <root>/out: something escaped the folder it was given.
    void checkConfined(const QString &name) const;

private:
    FuzzWorkDir();
    ~FuzzWorkDir();
    QString m_root;
};
