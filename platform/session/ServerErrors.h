#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace KxRegSvr {

// The refusals of the retrieval server (docs/formats.md, "Retrieval server frames": the error's
// number as the reply's status, its text in UTF-8). The server writes each in English, in the
// same words as ever, so that every workstation, old or new, reads it as before; a workstation
// that knows the text shows the reader its own words for it, in the session's language, with the
// names and numbers the server put in. A text it does not know (another server, a newer one) is
// shown as it came.
namespace ServerErrors {

enum class Refusal {
    NoField,         // request, field: the request ends before that field
    FieldType,       // field, request, "a text" or "a number": the field is of another type
    NotServed,       // path: no file that is served (outside the files folder, or withheld)
    NotOfDatabase,   // path, database: no file of the database's folder
    Renewed,         // database: the generation the session reads is no longer served
    Unanswered,      // request, its fields, number: the catalogue readers could not answer it
    NotServedHere,   // request: a request of that number is not served
    KeyCount,        // request, count: a number of keys below 0
    TooLarge,        // request, bytes, most: a request larger than any of its kind needs
    TooCostly,       // seconds: the search ran past the server's time budget
    NoFiles,         // the server serves no configuration files
    FileTooLarge,    // path, bytes: larger than a reply takes
    FileUnreadable,  // path, the system's reason
    Failed,          // request: a failure that gave no text
};

// The error number the server sends with `refusal`; 0 for those that keep the number of the
// failure they tell of (Unanswered, Failed).
qint32 Number(Refusal refusal);
// The text the server sends: `arguments` in the places of the refusal's words, in one pass (an
// argument that looks like a place-holder stays as it is).
QString Wire(Refusal refusal, const QStringList& arguments);
// The text of the server's refusal `text` under `number` of request `command` with `request`
// (its packet), in the session's language; "" when the text is none that the server writes.
// A database the server does not know is told in the words of the server's registry (error
// 20016): known by the database that the request names.
QString Shown(qint32 number, const QString& text, qint32 command = 0,
              const QByteArray& request = {});

}  // namespace ServerErrors

}  // namespace KxRegSvr
