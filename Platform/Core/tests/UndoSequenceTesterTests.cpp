/*
 * Checks UndoSequenceTester, which is built from a model, its undo manager and a function that
 * snapshots the model, and which runs seeded random sequences of named edits. ToyList is the
 * model. Each of its edits registers its inverse, except that sortBroken's undo restores a
 * different order and appendSilently registers nothing. This lets the tests see one pass and two
 * kinds of failure, and check that the report names the edit responsible.
 */
#include "UndoManager.h"
#include "UndoSequenceTester.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

using platform::UndoManager;

namespace {

// A tiny list model whose edits register their inverses, as the real models do.
class ToyList {
public:
    explicit ToyList(UndoManager& undo) : m_undo(undo) {}

    const QStringList& items() const { return m_items; }

    void insert(qsizetype index, const QString& text) {
        m_items.insert(index, text);
        // The undo removes at the same index, which holds the inserted text as long as later edits
        // are undone first.
        m_undo.registerUndo(nullptr, [this, index] { removeAt(index); });
    }
    void removeAt(qsizetype index) {
        const QString text = m_items.takeAt(index);
        // Keeps the removed text so undo can put it back at the same index.
        m_undo.registerUndo(nullptr, [this, index, text] { insert(index, text); });
    }
    void replace(qsizetype index, const QString& text) {
        const QString old = m_items[index];
        m_items[index] = text;
        m_undo.registerUndo(nullptr, [this, index, old] { replace(index, old); });
    }
    // Undoable, but its undo puts the list back in the wrong order.
    void sortBroken() {
        const QStringList old = m_items;
        m_items.sort();
        m_undo.registerUndo(nullptr, [this, old] { setAll(QStringList(old.rbegin(), old.rend())); });
    }
    void setAll(const QStringList& items) {
        const QStringList old = m_items;
        m_items = items;
        m_undo.registerUndo(nullptr, [this, old] { setAll(old); });
    }
    // Changes the list without telling the undo manager.
    void appendSilently(const QString& text) { m_items.append(text); }

private:
    UndoManager& m_undo;
    QStringList m_items;
};

using Tester = platform::testing::UndoSequenceTester<ToyList, QStringList>;

// Draws one of only 100 words, so repeated values turn up often.
QString word(std::mt19937& engine) { return QString::number(std::uniform_int_distribution<int>(0, 99)(engine)); }

qsizetype indexIn(const ToyList& list, std::mt19937& engine, qsizetype extra = 0) {
    // The range is 0 to size-1+extra, so with extra 1, insert may also pick size and append at the
    // end. For an empty list with extra 0 the range would be 0 to -1, which is why remove and
    // replace check for an empty list first.
    return std::uniform_int_distribution<qsizetype>(0, list.items().size() - 1 + extra)(engine);
}

Tester soundTester(ToyList& list, UndoManager& undo) {
    Tester tester(list, undo, [](const ToyList& l) { return l.items(); });
    tester.addEdit("insert", [](ToyList& l, std::mt19937& e) { l.insert(indexIn(l, e, 1), word(e)); })
        .addEdit("remove",
                 [](ToyList& l, std::mt19937& e) {
                     if (!l.items().isEmpty()) {
                         l.removeAt(indexIn(l, e));
                     }
                 })
        .addEdit("replace", [](ToyList& l, std::mt19937& e) {
            if (!l.items().isEmpty()) {
                l.replace(indexIn(l, e), word(e));
            }
        });
    return tester;
}

} // namespace

TEST(UndoSequenceTester, PassesAModelWhoseEditsUndoExactly) {
    UndoManager undo;
    ToyList list(undo);
    Tester tester = soundTester(list, undo);
    // A fixed seed keeps the run reproducible.
    const auto result = tester.setSeed(7).setSequences(60).run();
    EXPECT_TRUE(result.assertion());
    EXPECT_EQ(result.sequencesRun, 60);
    EXPECT_TRUE(undo.groupsByEvent()) << "the manager's settings are restored";
}

TEST(UndoSequenceTester, NamesTheEditWhoseUndoIsWrong) {
    UndoManager undo;
    ToyList list(undo);
    Tester tester = soundTester(list, undo);
    // Joins the random pool alongside the three sound edits.
    tester.addEdit("sort", [](ToyList& l, std::mt19937&) { l.sortBroken(); });
    const auto result = tester.setSeed(3).setSequences(200).run();
    ASSERT_FALSE(result.passed);
    EXPECT_TRUE(result.failingSequence.contains("sort"));
    EXPECT_TRUE(result.message.contains("undoing \"sort\"")) << result.message.toStdString();
    EXPECT_FALSE(result.assertion());

    // The same seed finds the same failure: a reported sequence can be replayed.
    UndoManager undo2;
    ToyList list2(undo2);
    Tester again = soundTester(list2, undo2);
    again.addEdit("sort", [](ToyList& l, std::mt19937&) { l.sortBroken(); });
    EXPECT_EQ(again.setSeed(3).setSequences(200).run().failingSequence, result.failingSequence);
}

TEST(UndoSequenceTester, CatchesAChangeThatRegistersNoUndo) {
    UndoManager undo;
    ToyList list(undo);
    Tester tester = soundTester(list, undo);
    tester.addEdit("append silently", [](ToyList& l, std::mt19937& e) { l.appendSilently(word(e)); });
    // Runs with the default sequence count and reports the silent append as the last edit of the
    // failing sequence.
    const auto result = tester.setSeed(11).run();
    ASSERT_FALSE(result.passed);
    EXPECT_EQ(result.failingSequence.last(), "append silently");
    EXPECT_TRUE(result.message.contains("without registering undo")) << result.message.toStdString();
}
