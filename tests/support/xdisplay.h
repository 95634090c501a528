#pragma once

// A private X server (Xvfb) of 1024 x 768 for the tests of what a user sees on a
// real display: the X platform lays out, clips and grabs windows as a workstation
// does, where the offscreen platform hides windows larger than the screen.
namespace xdisplay {

// Starts the server on a free display, points DISPLAY at it and selects the X
// platform. Returns false (and says why on stderr) when no server could start.
bool start(int width = 1024, int height = 768);
// Stops the server started by start(); harmless when none runs.
void stop();

} // namespace xdisplay
