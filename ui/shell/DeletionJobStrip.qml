import QtQuick
import VeltraTeam.Design
import VeltraTeam.Shell

// The progress of a background deletion over a list (DeletionProgress), following the job on the
// service while it is shown (DeletionJobFollower: at once, then every 2 seconds). It reports the
// finished job once; the owner then stops showing it and refreshes its list. Leaving the view
// stops the polling; the job itself goes on in the service.
//
//     DeletionJobStrip {
//         visible: panel.followedJob.length > 0
//         jobId: panel.followedJob
//         onFinished: job => panel.jobFinished(job)
//     }
DeletionProgress {
    id: root

    property alias jobId: follower.jobId
    property alias jobPath: follower.jobPath
    readonly property alias follower: follower

    signal finished(var job)

    detailText: follower.detailText
    percent: follower.percent

    DeletionJobFollower {
        id: follower
        onFinished: job => root.finished(job)
    }
}
