#pragma once

#include <QtGlobal>

#include <utility>

class ModelContext;

// What every stored record has: its identity in the store and the context that tracks its changes. Records
// are shared (std::shared_ptr) and never copied: two references are the same record exactly when they point
// to the same object, and a context hands out one object per stored row.
class PersistentModel {
public:
    PersistentModel(const PersistentModel &) = delete;
    PersistentModel &operator=(const PersistentModel &) = delete;

    // The record's identity: given when it is inserted into a context and never given again while the process
    // runs; 0 before. Keep this (not the object) across a suspension when the record may be deleted meanwhile,
    // and look the record up again (ModelContext::meeting).
    qint64 persistentID() const { return m_id; }
    // Deleted from its context (the deletion may still wait for the next save).
    bool isDeleted() const { return m_deleted; }

protected:
    PersistentModel() = default;
    virtual ~PersistentModel() = default;

    ModelContext *context() const { return m_context; }

    // Stores `value` when it differs from `field` and then tells the context, which saves the change and lets
    // live lists know. An equal value is no change.
    template<typename V>
    void change(V &field, V value)
    {
        if (field == value)
            return;
        field = std::move(value);
        if (m_context)
            didChange();
    }

    // Reports a change of this record to its context.
    virtual void didChange() = 0;

private:
    friend class ModelContext;

    qint64 m_id = 0;
    ModelContext *m_context = nullptr; // the context that owns the record; null before insert and after delete
    bool m_deleted = false;
};
