#include "Kestrix/engine/KittyGraphicsCommands.h"

#include "Kestrix/engine/KittyDeletion.h"
#include "Kestrix/engine/KittyGraphicsMedia.h"
#include "Kestrix/engine/KittyPlacements.h"
#include "Kestrix/engine/Terminal.h"

#include <string>

namespace kestrix {

namespace {

void appendId(std::string& body, char key, std::optional<std::uint32_t> id, bool& first) {
    if (!id) {
        return;
    }
    body += first ? "" : ",";
    body += key;
    body += "=" + std::to_string(*id);
    first = false;
}

void sendBody(Terminal& terminal, const std::string& body) {
    terminal.sendResponse(std::string(terminal.apcIntroducer()) + body +
                          std::string(terminal.stringTerminator()));
}

} // namespace

KittyGraphicsCommands::KittyGraphicsCommands(Terminal& terminal)
    : terminal_(terminal), state_(terminal.kittyGraphicsState) {}

void KittyGraphicsCommands::handle(ByteSlice data) {
    const auto [control, payload] = KittyGraphicsControl::parse(data);
    if (control.action == 'd' || control.action == 'D') {
        state_.pending.reset();
    }
    if (control.more == 1 || state_.pending) {
        if (!state_.pending) {
            state_.pending = KittyGraphicsPending{control, {}};
        }
        std::vector<std::uint8_t>& text = state_.pending->base64Payload;
        // An open transfer is bounded like the data it carries.
        if (static_cast<std::int64_t>(text.size() + payload.size()) >
            KittyGraphicsMedia::dataLimit) {
            const KittyGraphicsControl first = state_.pending->control;
            state_.pending.reset();
            sendError(terminal_, first, KittyGraphicsMedia::badPayload);
            return;
        }
        text.insert(text.end(), payload.begin(), payload.end());
        if (control.more == 1) {
            return;
        }
        const KittyGraphicsPending complete = std::move(*state_.pending);
        state_.pending.reset();
        process(complete.control, complete.base64Payload);
        return;
    }
    process(control, payload);
}

void KittyGraphicsCommands::process(const KittyGraphicsControl& control, ByteSlice base64Payload) {
    switch (control.action) {
    case 'q':
        if (KittyGraphicsMedia::decodeDirect(control, base64Payload)) {
            sendOk(terminal_, control, control.imageId, control.imageNumber, control.placementId);
        } else {
            sendError(terminal_, control, KittyGraphicsMedia::badPayload);
        }
        break;
    case 't':
    case 'T':
        transmit(control, base64Payload, control.action == 'T');
        break;
    case 'p':
        put(control);
        break;
    case 'd':
    case 'D':
        KittyDeletion(terminal_).handleDelete(control);
        break;
    default:
        sendError(terminal_, control, "EINVAL: unsupported action");
        break;
    }
}

void KittyGraphicsCommands::transmit(const KittyGraphicsControl& control, ByteSlice base64Payload,
                                     bool display) {
    if (control.imageId && control.imageNumber) {
        sendError(terminal_, control, "EINVAL: i and I are mutually exclusive");
        return;
    }
    auto [payload, error] =
        KittyGraphicsMedia::load(control, base64Payload, terminal_.options().allowKittyLocalMedia);
    if (!payload) {
        sendError(terminal_, control, error.value_or(KittyGraphicsMedia::badPayload));
        return;
    }
    std::optional<std::uint32_t> imageId;
    const std::optional<std::uint32_t> imageNumber = control.imageNumber;
    if (imageNumber) {
        imageId = state_.allocateImageId();
    } else if (control.imageId) {
        imageId = control.imageId;
    }
    KittyPlacements placements(terminal_);
    if (imageId) {
        placements.store(display ? *payload : std::move(*payload), *imageId, imageNumber);
    } else if (!display) {
        return;
    }
    if (display && !placements.display(*payload, control, imageId, imageNumber)) {
        return;
    }
    if (imageId) {
        sendOk(terminal_, control, imageId, imageNumber, control.placementId);
    }
}

void KittyGraphicsCommands::put(const KittyGraphicsControl& control) {
    std::optional<std::uint32_t> imageId;
    std::optional<std::uint32_t> imageNumber;
    const KittyGraphicsImage* image = nullptr;
    if (control.imageNumber) {
        if (const auto found = state_.imageNumbers.find(*control.imageNumber);
            found != state_.imageNumbers.end() && (image = state_.touch(found->second))) {
            imageId = found->second;
            imageNumber = control.imageNumber;
        }
    }
    if (image == nullptr && control.imageId && (image = state_.touch(*control.imageId))) {
        imageId = control.imageId;
    }
    if (image == nullptr) {
        sendError(terminal_, control, "ENOENT: image not found");
        return;
    }
    if (KittyPlacements(terminal_).display(image->payload, control, imageId, imageNumber)) {
        sendOk(terminal_, control, imageId, imageNumber, control.placementId);
    }
}

void KittyGraphicsCommands::sendOk(Terminal& terminal, const KittyGraphicsControl& control,
                                   std::optional<std::uint32_t> imageId,
                                   std::optional<std::uint32_t> imageNumber,
                                   std::optional<std::uint32_t> placementId) {
    if (control.suppressResponses != 0) {
        return;
    }
    std::string body = "G";
    bool first = true;
    appendId(body, 'i', imageId, first);
    appendId(body, 'I', imageNumber, first);
    appendId(body, 'p', placementId, first);
    sendBody(terminal, body + ";OK");
}

void KittyGraphicsCommands::sendError(Terminal& terminal, const KittyGraphicsControl& control,
                                      std::string_view message) {
    if (control.suppressResponses != 0) {
        return;
    }
    std::string body = "G";
    if (control.imageId) {
        body += "i=" + std::to_string(*control.imageId);
    } else if (control.imageNumber) {
        body += "I=" + std::to_string(*control.imageNumber);
    }
    sendBody(terminal, body + ";" + std::string(message));
}

} // namespace kestrix
