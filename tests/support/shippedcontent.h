#pragma once

#include <QString>
#include <QStringList>

// What every kind of content shipped beside the program holds to, for the shipped-content tests of
// each kind: its folder with the content's licence, names in the interface's spelling, and
// parameter labels whose unit or range agrees with the slider.
namespace tovel::test {

// The folder beside the program that a kind of content ships in ("effects", "audio-effects", ...).
QString shippedFolder(const QString &kind);

// Empty when the folder of the kind holds the content's licence, and that licence names the kind's
// folder among what it covers; otherwise what is wrong.
QString shippedLicenceProblem(const QString &kind);

// The words of a text spelt otherwise than the interface spells them ("Colour" where it writes
// "Color"), as they stand in the text; empty when there are none.
QStringList otherSpellings(const QString &text);

// Empty when what a label says in parentheses agrees with the slider's ends: a range ("2 to 12
// kHz") is the slider's range, a unit is one the slider's numbers can be in ("(%)" is not a slider
// from 0 to 1), and any other words are ones that say which way the slider goes or what kind of
// number it holds. Otherwise what is wrong.
QString labelRangeProblem(const QString &label, double minValue, double maxValue);

} // namespace tovel::test
