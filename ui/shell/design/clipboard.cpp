#include "shell/design/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Qt's Windows clipboard turns this form of mime type into the clipboard format of that name.
QString windowsFormat(const char *name)
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(name));
}

void put(std::unique_ptr<QMimeData> data)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(data.release()); // the clipboard takes it
}

} // namespace

std::unique_ptr<QMimeData> Clipboard::textData(const QString &text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

std::unique_ptr<QMimeData> Clipboard::secretData(const QString &text)
{
    auto data = textData(text);
    const QByteArray dwordZero(4, '\0');
    data->setData(windowsFormat("CanIncludeInClipboardHistory"), dwordZero);
    data->setData(windowsFormat("CanUploadToCloudClipboard"), dwordZero);
    // Its presence is the mark; the content is not read.
    data->setData(windowsFormat("ExcludeClipboardContentFromMonitorProcessing"), dwordZero);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    return data;
}

void Clipboard::copy(const QString &text)
{
    put(textData(text));
}

void Clipboard::copySecret(const QString &text)
{
    put(secretData(text));
}
