#pragma once

// Qt ends a program whose platform plugin cannot start (no DISPLAY, a
// display that does not answer, an unknown -platform) with an abort and a
// note about reinstalling. For as long as this guard lives, that ending says
// instead that the program needs a graphical session, names the platform
// plugin and its package when one is missing, and exits with 1; Qt's own
// lines of the failed start are left out.
class GraphicalSessionGuard
{
public:
    // The command line names the platform asked for, if any.
    GraphicalSessionGuard(int argc, char *argv[]);
    ~GraphicalSessionGuard();
    GraphicalSessionGuard(const GraphicalSessionGuard &) = delete;
    GraphicalSessionGuard &operator=(const GraphicalSessionGuard &) = delete;
};
