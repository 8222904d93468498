#pragma once

#include <QByteArray>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

// "Save as…": the user picks where a file goes in the platform's save dialog
// (SaveAsDialog.qml), and the controller that holds the bytes writes them there with
// save_as::writeFile. Nothing is written anywhere else, and a cancelled dialog does nothing.
//
//     SaveAsDialog {
//         id: saveDialog
//         suggestedName: controller.pfxFileName      // already a safe name (file_names)
//         nameFilters: ["PKCS#12 (*.pfx)"]
//         onChosen: file => controller.savePfx(file)
//     }
//     Button { text: "Download PFX"; onClicked: saveDialog.open() }
namespace save_as {

// The local path of a file address the dialog answered; empty when it is not a local file.
QString localPath(const QUrl &file);

// Writes the bytes to the path atomically: into a temporary file beside it, then renamed over
// the target, so the target holds either its old content or all of the new one. Answers an
// empty text on success, else a sentence for the user naming the file and the reason.
QString writeFile(const QString &path, const QByteArray &bytes);

} // namespace save_as

// What the dialog needs from C++ (QML singleton `SaveAs`).
class SaveAs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Where the dialog opens: the user's Downloads folder (else the home folder) as a file
    // address, and the suggested file in it.
    Q_INVOKABLE static QUrl startFolder();
    Q_INVOKABLE static QUrl suggestedFile(const QString &fileName);
};
