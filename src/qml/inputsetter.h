#pragma once

// Sets one input of an item and announces it; false, announcing nothing, when it held the value
// already, so that the item takes its inputs anew only on a change.
template <class Owner, class Member, class Value>
bool setInput(Owner *owner, Member &member, const Value &value, void (Owner::*changed)())
{
    if (member == value)
        return false;
    member = value;
    emit(owner->*changed)();
    return true;
}
