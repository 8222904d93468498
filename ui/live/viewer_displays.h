#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <optional>

class FleetModel;
class ViewerSession;

// A viewer window's display choice and the workstation's details it rests on: the displays,
// the source resolution and the capture state, read from the fleet's record of the
// workstation and updated by the fleet's status pushes and reloads (the viewer never reads the
// workstation list itself). Choosing a display records the change on the session being left
// and asks for a new session showing that display.
class ViewerDisplays : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a viewer window")

    // The workstation's displays (the service's records), the menu's entries ({id, text,
    // chosen}), whether the display button shows (more than one display) and its text.
    Q_PROPERTY(QVariantList displays READ displays NOTIFY changed)
    Q_PROPERTY(QVariantList displayMenu READ displayMenu NOTIFY changed)
    Q_PROPERTY(bool displayChoice READ displayChoice NOTIFY changed)
    Q_PROPERTY(QString chosenDisplayId READ chosenDisplayId NOTIFY changed)
    Q_PROPERTY(QString displayButtonText READ displayButtonText NOTIFY changed)
    Q_PROPERTY(QString sourceResolution READ sourceResolution NOTIFY changed)
    // The workstation's capture state (empty when it has none) and its label.
    Q_PROPERTY(QString captureState READ captureState NOTIFY changed)
    Q_PROPERTY(QString captureLabel READ captureLabel NOTIFY changed)

public:
    explicit ViewerDisplays(ViewerSession *session, QObject *parent = nullptr);

    // The fleet the details are read from, and the workstation.
    void setFleet(FleetModel *fleet);
    void setVmId(const QString &vmId);

    QVariantList displays() const { return m_displays; }
    QVariantList displayMenu() const;
    bool displayChoice() const { return m_displays.size() > 1; }
    QString chosenDisplayId() const { return m_chosenDisplayId; }
    QString displayButtonText() const;
    QString sourceResolution() const;
    QString captureState() const { return m_captureState.value_or(QString()); }
    QString captureLabel() const;

    Q_INVOKABLE void chooseDisplay(const QString &displayId);

signals:
    void changed();

private:
    void read();

    ViewerSession *m_session;
    QPointer<FleetModel> m_fleet;
    QString m_vmId;
    QVariantList m_displays;
    QString m_chosenDisplayId;
    QString m_sourceResolution;
    std::optional<QString> m_captureState;
};
