#include "app/kit/TTGlobalTimer.h"

#include "platform/base/NotificationCenter.h"

std::shared_ptr<TTGlobalTimer> TTGlobalTimer::sharedInstance() {
    static const std::shared_ptr<TTGlobalTimer> instance(new TTGlobalTimer());
    return instance;
}

void TTGlobalTimer::startCountDown() {
    if (timer_ && timer_->isValid()) return;
    std::weak_ptr<TTGlobalTimer> weakSelf = sharedInstance();
    timer_ = base::Timer::scheduled(kTickInterval, true, [weakSelf](base::Timer&) {
        if (auto self = weakSelf.lock()) self->ticker();
    });
}

void TTGlobalTimer::ticker() { base::NotificationCenter::defaultCenter().post(kTickNotification); }

void TTGlobalTimer::resetForTesting() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    countDown_ = 0;
}
