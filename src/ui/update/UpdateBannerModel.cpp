#include "ui/update/UpdateBannerModel.h"

UpdateBannerModel::UpdateBannerModel(QString latestVersion, QUrl downloadURL, platform::Desktop &desktop,
                                     std::function<void()> dismiss, QObject *parent)
    : UpdatePromptModel(std::move(latestVersion), std::move(downloadURL), desktop, parent),
      m_dismiss(std::move(dismiss))
{
}

void UpdateBannerModel::dismiss()
{
    // The root view may replace this banner while dismissing it: call a copy.
    const auto dismiss = m_dismiss;
    if (dismiss)
        dismiss();
}
