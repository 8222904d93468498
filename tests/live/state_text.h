#pragma once

#include <QMetaEnum>
#include <QString>

// A state enum's value as the text the tests compare: its key in lower case ("connected",
// "negotiating", "ringing"…).
template<typename State> QString stateText(State state)
{
    return QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(int(state))).toLower();
}
