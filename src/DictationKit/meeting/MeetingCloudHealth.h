/*
 * Names the three states that the health tracker moves between.
 */
#pragma once

namespace dictation {

enum class MeetingCloudHealth { healthy, reconnecting, unavailable };

} // namespace dictation
