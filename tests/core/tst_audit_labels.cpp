/*
 * Checks how audit event type names become display labels. Plain names are split into words, some
 * names have fixed labels, and names the console does not know come back unchanged. A second table
 * tests the word splitter on its own. A last test walks the whole known-type list and checks that
 * each label is non-empty, has no stray spaces, differs from its type and is unique.
 */
#include "core/audit_labels.h"

#include <QSet>
#include <QTest>

// The labels of audit event types: plain types read as their words, the others by their fixed
// label, a type the console does not know as it is.
class TestAuditLabels : public QObject
{
    Q_OBJECT

private slots:
    void labels_data();
    void labels();
    void words_data();
    void words();
    void everyKnownTypeReads();
};

void TestAuditLabels::labels_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("label");

    // Builds a row from UTF-8 literals so each case fits on one line; the first argument only
    // names the row in test output.
    const auto row = [](const char *name, const char *type, const char *label) {
        QTest::newRow(name) << QString::fromUtf8(type) << QString::fromUtf8(label);
    };
    row("plain", "AdminLoginSucceeded", "Admin Login Succeeded");
    row("plain, two words", "AdminLogout", "Admin Logout");
    row("plain, plural", "RecordingsBulkDeleted", "Recordings Bulk Deleted");
    row("fixed, brackets", "SessionExpiredInactivity", "Session Expired (Inactivity)");
    row("fixed, hyphen", "FullScreenEntered", "Full-Screen Entered");
    row("fixed, retention", "RecordingRetentionSwept", "Recordings Auto-Deleted (Retention)");
    row("fixed, renamed", "StorageDeletionRetriesExhausted", "Storage Deletion Retrying");
    row("fixed, capabilities", "AdministratorCapabilitiesChanged", "Data Permissions Changed");
    row("fixed, module", "VeltraDnsGitHubSettingsUpdated", "VeltraDNS: GitHub Access Mode Changed");
    row("fixed, slash", "VeltraDnsServiceRuleSet",
        "VeltraDNS: Service/Category Blocked or Allowed");
    row("fixed, last", "SecurityViolationCleared", "Security Incident Cleared");
    // Unknown types are shown as they come, not split: they are not the console's words.
    row("unknown", "PrinterJamDetected", "PrinterJamDetected");
    // Matching is exact in case and whitespace: a lowered first letter or a leading space makes
    // the type unknown, so it is returned untouched rather than split.
    row("unknown, other case", "adminLoginSucceeded", "adminLoginSucceeded");
    row("unknown, spaces", " AdminLogout", " AdminLogout");
    // An empty type yields an empty label, not an error.
    row("missing", "", "");
}

void TestAuditLabels::labels()
{
    QFETCH(QString, type);
    QFETCH(QString, label);
    QCOMPARE(audit_labels::label(type), label);
}

void TestAuditLabels::words_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("words");

    QTest::newRow("words") << "StreamAuthorized"
                           << "Stream Authorized";
    QTest::newRow("one word") << "Event"
                              << "Event";
    // A run of capitals stays whole and breaks before its last capital when a lowercase letter
    // follows, so HTTPServer reads as HTTP Server.
    QTest::newRow("run of capitals before a word") << "HTTPServerStarted"
                                                   << "HTTP Server Started";
    QTest::newRow("run of capitals at the end") << "VmGotIP"
                                                << "Vm Got IP";
    // A digit stays with the word before it; only the capital after it starts a new word.
    QTest::newRow("digit then capital") << "Tls2Enabled"
                                        << "Tls2 Enabled";
    QTest::newRow("empty") << ""
                           << "";
}

void TestAuditLabels::words()
{
    QFETCH(QString, type);
    QFETCH(QString, words);
    QCOMPARE(audit_labels::splitWords(type), words);
}

void TestAuditLabels::everyKnownTypeReads()
{
    const QStringList types = audit_labels::knownTypes();
    // The count and both ends pin the list down, so adding, removing or reordering known types
    // means updating these three checks.
    QCOMPARE(types.size(), 66);
    QCOMPARE(types.first(), QStringLiteral("AdminLoginSucceeded"));
    QCOMPARE(types.last(), QStringLiteral("SecurityViolationCleared"));
    // Building a set from the list and comparing sizes proves no type appears twice.
    QCOMPARE(QSet<QString>(types.cbegin(), types.cend()).size(), types.size());
    QSet<QString> labels;
    for (const QString &type : types) {
        const QString label = audit_labels::label(type);
        QVERIFY2(!label.isEmpty(), qPrintable(type));
        QVERIFY2(!label.contains(QStringLiteral("  ")), qPrintable(type));
        QVERIFY2(label == label.trimmed(), qPrintable(type));
        // A label equal to its type would read like an unknown type, so every known type must
        // either split into two or more words or have a fixed label.
        QVERIFY2(label != type, qPrintable(type));
        labels.insert(label);
    }
    // Two types never read alike in the filter.
    QCOMPARE(labels.size(), types.size());
}

QTEST_GUILESS_MAIN(TestAuditLabels)

#include "tst_audit_labels.moc"
