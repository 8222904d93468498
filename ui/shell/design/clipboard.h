#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <memory>

class QMimeData;

// The console's clipboard (QML singleton `Clipboard`), used by every copy button.
//
//     Button { text: "Copy"; onClicked: Clipboard.copy(entry.id) }
//     Button { text: "Copy Password"; onClicked: Clipboard.copySecret(controller.password) }
//
// A secret is copied as plain text with the marks that keep it out of what watches the
// clipboard where the platform has them: Windows' clipboard history and cloud clipboard
// ("CanIncludeInClipboardHistory" and "CanUploadToCloudClipboard" as a DWORD 0) and its
// clipboard monitors ("ExcludeClipboardContentFromMonitorProcessing"); KDE's and other
// clipboard managers on Linux ("x-kde-passwordManagerHint" = "secret").
class Clipboard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // What a copy puts on the clipboard; apart, so the marks can be checked.
    static std::unique_ptr<QMimeData> textData(const QString &text);
    static std::unique_ptr<QMimeData> secretData(const QString &text);

    Q_INVOKABLE static void copy(const QString &text);
    Q_INVOKABLE static void copySecret(const QString &text);
};
