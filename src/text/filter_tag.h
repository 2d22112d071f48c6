#pragma once

#include <QString>
#include <QStringView>

namespace korvis {

// iOS's SMS filter files messages into folders of the Messages app (Transactions, Promotions,
// …) and then stores the sender's id with the folder's tag appended: "CBE(smsft)",
// "53849(smsft_fi)", "+251912712345(smsft)". The tag says nothing of who sent the message.
struct TaggedSender
{
    QStringView address; // the sender without its tag, standard-trimmed
    QStringView tag;     // between the brackets; empty when the sender carries none
};

// Splits the standard-trimmed sender: a tag is a trailing "(", an ASCII lowercase letter, any
// ASCII lowercase letters, digits or "_", and ")". A bracketed part of a phone number, such as
// "+251 (91) 123 4567", is no tag. A view into `sender`.
TaggedSender splitFilterTag(QStringView sender) noexcept;

// The folder of the Messages app that a tag files a message into: "Transactions" for smsft,
// "Promotions" for smsfp, any other tag as it stands.
QString filterFolderName(QStringView tag);

} // namespace korvis
