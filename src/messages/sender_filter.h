#pragma once

#include <QStringView>

namespace korvis::SenderFilter {

// True when the sender address is a person's phone number: once its filter tag ("(smsft)") is
// set aside and spaces, hyphens, brackets and full stops are removed, an optional leading "+"
// and then at least seven ASCII digits. Bank sender ids made of letters and short codes of up
// to six digits are never personal; a tag does not make a person's number a bank's id.
bool isPersonalNumber(QStringView sender);

} // namespace korvis::SenderFilter
