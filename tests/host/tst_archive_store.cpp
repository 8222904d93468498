#include <QTest>
class TestArchiveStore : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestArchiveStore)
#include "tst_archive_store.moc"
