#include "platform/audio/CapturePermissions.h"

namespace platform::audio {

namespace {

// Nothing on Linux stands between an application and the sound server.
class GrantedCapturePermissions final : public CapturePermissions {
public:
    core::OneShot<bool> requestMicrophone() override
    {
        core::OneShot<bool> answer;
        answer.send(true);
        return answer;
    }
    bool screenCaptureAllowed() override { return true; }
    void requestScreenCapture() override {}
};

} // namespace

std::shared_ptr<CapturePermissions> CapturePermissions::system()
{
    static const auto permissions = std::make_shared<GrantedCapturePermissions>();
    return permissions;
}

} // namespace platform::audio
