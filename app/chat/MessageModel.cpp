/*
 * Translates the live message's delivery state into the model's status numbers and passes on its
 * id, with defaults when the model holds no message.
 */
#include "app/chat/MessageModel.h"

std::int64_t MessageModel::status() const {
    if (!message) return kStatusPending;
    switch (message->deliveryState) {
    case sdk::im::DeliveryState::Pending: return kStatusPending;
    case sdk::im::DeliveryState::Delivering: return kStatusDelivering;
    case sdk::im::DeliveryState::Delivered: return kStatusDelivered;
    case sdk::im::DeliveryState::Failed: return kStatusFailed;
    }
    // Reached when the state matches none of the cases; it then counts as pending.
    return kStatusPending;
}

std::string MessageModel::messageId() const { return message ? message->messageId : std::string(); }
