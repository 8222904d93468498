#pragma once

// Whether the user asked the system for less motion on screen; false when the system does
// not say.
bool platformPrefersReducedMotion();
