// The diagnostic report upload of AccountStore.
#include "services/account/AccountStore.h"
#include "services/account/ReportUpload.h"

#include "engine/log/AppLog.h"

using namespace Qt::StringLiterals;

namespace {

// With the token while somebody is signed in; once more without one when the service still answers 401 (the
// token may be refused even after a refresh, and a report must still get through).
QCoro::Task<void> upload(QPointer<AccountStore> store, QString text, core::CancelToken cancel)
{
    const QJsonObject body = ReportUpload::body(AppLog::Environment::current(), text);
    if (store && store->user()) {
        try {
            co_await store->authorizedRequest<ReportUpload::Reply>(u"POST"_s, ReportUpload::path, body, cancel);
            co_return;
        } catch (const CloudError &error) {
            if (error.status() != 401)
                throw;
        }
    }
    co_await CloudAPI::request<ReportUpload::Reply>(u"POST"_s, ReportUpload::path, body, std::nullopt, cancel);
}

} // namespace

QCoro::Task<void> AccountStore::sendReport(QString text, core::CancelToken cancel)
{
    std::exception_ptr failure;
    try {
        co_await upload(QPointer<AccountStore>(this), std::move(text), std::move(cancel));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logWarn(u"report"_s, u"sending failed: "_s + CloudError::codeOf(failure));
        std::rethrow_exception(failure);
    }
    logInfo(u"report"_s, u"diagnostic log sent"_s);
}
