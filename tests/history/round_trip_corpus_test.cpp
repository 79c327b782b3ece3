// The fuzzer's round-trip property, run over its seed files in the ordinary build.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fuzz/history_round_trip.h"

// A seed passes when the check returns an empty text; any other text is shown with the seed's
// name.
TEST(HistoryRoundTrip, EverySeedReadsBackTheSame) {
    const QDir corpus(QStringLiteral(ZF_HISTORY_CORPUS));
    const QStringList seeds = corpus.entryList(QDir::Files, QDir::Name);
    // Without this, an empty or missing folder would let the loop pass with nothing tested.
    ASSERT_FALSE(seeds.isEmpty()) << "no seed files in " << ZF_HISTORY_CORPUS;
    for (const QString& seed : seeds) {
        QFile file(corpus.filePath(seed));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << seed.toStdString();
        // A new folder for each seed keeps the files of one from the next.
        QTemporaryDir dir;
        EXPECT_EQ(CheckHistoryRoundTrip(file.readAll(), dir.path()).toStdString(), "")
            << seed.toStdString();
    }
}
