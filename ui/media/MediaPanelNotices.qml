import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Shell
import VeltraTeam.Media

// The notice of a media panel and the background deletion it follows.
ColumnLayout {
    id: root

    required property MediaPanel panel

    spacing: 8
    visible: notice.visible || strip.visible

    NoticeBanner {
        id: notice
        objectName: "mediaPanelNotice"
        Layout.fillWidth: true
        tone: root.panel.noticeTone.length > 0 ? root.panel.noticeTone : "info"
        text: root.panel.noticeText
        onDismissed: root.panel.dismissNotice()
    }

    DeletionJobStrip {
        id: strip
        objectName: "mediaPanelJob"
        Layout.fillWidth: true
        visible: root.panel.jobId.length > 0
        jobId: root.panel.jobId
        onFinished: job => root.panel.jobFinished(job)
    }
}
