#pragma once

#include "UndoManager.h"

#include <gtest/gtest.h>

#include <QDebug>
#include <QString>
#include <QStringList>

#include <functional>
#include <random>
#include <vector>

// Checks a model's undo the same way for every model: random sequences of undoable edits,
// then undo everything and compare with the start, then redo everything and compare with the
// end. Each undo and redo step is also compared with the state the model had at that point, so
// a failure names the edit that does not restore its state.
namespace platform::testing {

struct UndoSequenceResult {
    bool passed = true;
    int sequencesRun = 0;
    QStringList failingSequence; // names of the edits of the failing sequence, in order
    QString message;

    ::testing::AssertionResult assertion() const {
        if (passed) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << message.toStdString();
    }
};

template <class Model, class Snapshot>
class UndoSequenceTester {
public:
    using Engine = std::mt19937;
    struct Edit {
        QString name;
        // Applies one random edit through the model's undo-registering interface.
        std::function<void(Model&, Engine&)> apply;
    };

    UndoSequenceTester(Model& model, UndoManager& undoManager, std::function<Snapshot(const Model&)> snapshot)
        : m_model(model), m_undo(undoManager), m_snapshot(std::move(snapshot)) {}

    UndoSequenceTester& addEdit(QString name, std::function<void(Model&, Engine&)> apply) {
        m_edits.push_back(Edit{std::move(name), std::move(apply)});
        return *this;
    }
    UndoSequenceTester& setSeed(unsigned seed) {
        m_seed = seed;
        return *this;
    }
    UndoSequenceTester& setSequences(int count) {
        m_sequences = count;
        return *this;
    }
    UndoSequenceTester& setMaxLength(int length) {
        m_maxLength = length;
        return *this;
    }
    // How a snapshot is shown in a failure message (QDebug's form by default).
    UndoSequenceTester& setDescribe(std::function<QString(const Snapshot&)> describe) {
        m_describe = std::move(describe);
        return *this;
    }

    // Runs the sequences from the model's current state; stops at the first failure. Each edit
    // is recorded as its own undo group; the manager's stacks are cleared before each sequence.
    UndoSequenceResult run() {
        UndoSequenceResult result;
        if (m_edits.empty()) {
            result.passed = false;
            result.message = QStringLiteral("no edits to run");
            return result;
        }
        // Explicit groups, one per edit, and no cap on the stacks while the sequences run.
        const bool groupedByEvent = m_undo.groupsByEvent();
        const int levels = m_undo.levelsOfUndo();
        m_undo.setGroupsByEvent(false);
        m_undo.setLevelsOfUndo(0);
        for (int i = 0; i < m_sequences && result.passed; ++i) {
            runSequence(Engine(m_seed + unsigned(i)), i, result);
            ++result.sequencesRun;
        }
        m_undo.setLevelsOfUndo(levels);
        m_undo.setGroupsByEvent(groupedByEvent);
        return result;
    }

private:
    void runSequence(Engine engine, int index, UndoSequenceResult& result) {
        m_undo.removeAllActions();
        std::uniform_int_distribution<int> lengthOf(1, std::max(1, m_maxLength));
        std::uniform_int_distribution<std::size_t> editOf(0, m_edits.size() - 1);
        const int length = lengthOf(engine);

        // states[k] is the model after the k-th undoable step; names[k-1] made it.
        std::vector<Snapshot> states{m_snapshot(m_model)};
        QStringList names;
        QStringList sequence;
        for (int n = 0; n < length; ++n) {
            const Edit& edit = m_edits[editOf(engine)];
            sequence << edit.name;
            const int before = m_undo.undoCount();
            m_undo.beginUndoGrouping();
            edit.apply(m_model, engine);
            m_undo.endUndoGrouping();
            Snapshot after = m_snapshot(m_model);
            if (m_undo.undoCount() == before) {
                if (!(after == states.back())) {
                    fail(result, index, sequence,
                         QStringLiteral("edit \"%1\" changed the model without registering undo").arg(edit.name));
                    return;
                }
                continue; // an edit that changed nothing need not be undoable
            }
            states.push_back(std::move(after));
            names << edit.name;
        }

        for (qsizetype k = names.size(); k > 0; --k) {
            if (!m_undo.canUndo()) {
                fail(result, index, sequence, QStringLiteral("cannot undo \"%1\"").arg(names[k - 1]));
                return;
            }
            m_undo.undo();
            const Snapshot now = m_snapshot(m_model);
            if (!(now == states[k - 1])) {
                fail(result, index, sequence,
                     QStringLiteral("undoing \"%1\" (step %2) gave %3, expected %4")
                         .arg(names[k - 1])
                         .arg(k)
                         .arg(describe(now), describe(states[k - 1])));
                return;
            }
        }
        for (qsizetype k = 1; k <= names.size(); ++k) {
            if (!m_undo.canRedo()) {
                fail(result, index, sequence, QStringLiteral("cannot redo \"%1\"").arg(names[k - 1]));
                return;
            }
            m_undo.redo();
            const Snapshot now = m_snapshot(m_model);
            if (!(now == states[k])) {
                fail(result, index, sequence,
                     QStringLiteral("redoing \"%1\" (step %2) gave %3, expected %4")
                         .arg(names[k - 1])
                         .arg(k)
                         .arg(describe(now), describe(states[k])));
                return;
            }
        }
        if (m_undo.canRedo()) {
            fail(result, index, sequence, QStringLiteral("redo is still possible after redoing everything"));
        }
    }

    void fail(UndoSequenceResult& result, int index, const QStringList& sequence, const QString& what) {
        result.passed = false;
        result.failingSequence = sequence;
        result.message = QStringLiteral("sequence %1 (seed %2): %3\n  edits: %4")
                             .arg(index)
                             .arg(m_seed + unsigned(index))
                             .arg(what, sequence.join(QStringLiteral(", ")));
    }

    QString describe(const Snapshot& snapshot) const {
        if (m_describe) {
            return m_describe(snapshot);
        }
        if constexpr (requires(QDebug debug, const Snapshot& s) { debug << s; }) {
            QString text;
            QDebug(&text).noquote() << snapshot;
            return text;
        } else {
            return QStringLiteral("(a snapshot)");
        }
    }

    Model& m_model;
    UndoManager& m_undo;
    std::function<Snapshot(const Model&)> m_snapshot;
    std::function<QString(const Snapshot&)> m_describe;
    std::vector<Edit> m_edits;
    unsigned m_seed = 1;
    int m_sequences = 50;
    int m_maxLength = 12;
};

} // namespace platform::testing
