#pragma once

#include "ui/update/UpdatePromptModel.h"

#include <functional>

// The banner of an optional update: "Download" opens the address, "Dismiss" hands the decision to the root view
// (which remembers the version so the banner stays away for it).
class UpdateBannerModel : public UpdatePromptModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root view")
public:
    UpdateBannerModel(QString latestVersion, QUrl downloadURL, platform::Desktop &desktop,
                      std::function<void()> dismiss, QObject *parent = nullptr);

    Q_INVOKABLE void dismiss();

private:
    std::function<void()> m_dismiss;
};
