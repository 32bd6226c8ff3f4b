#pragma once

// Looks at a context's accesses to its store just before they happen and may refuse one by throwing (the
// access then fails with that error, as a failing disk would make it fail). The application sets none.
class StoreInterceptor {
public:
    virtual ~StoreInterceptor() = default;

    // A save has written its changes in its transaction and is about to commit it; throwing rolls it back.
    virtual void beforeCommit() {}
    // A fetch, or a look-up of a record not in memory, is about to read the store.
    virtual void beforeRead() {}
};
