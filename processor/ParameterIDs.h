#pragma once

/** The identifiers of the plug-in's thirteen parameters. They name the parameters for the host,
    for the saved state and for the editor, so they never change. */
namespace ParameterIDs
{
    inline constexpr const char* threshold  = "threshold";
    inline constexpr const char* range      = "range";
    inline constexpr const char* hysteresis = "hysteresis";
    inline constexpr const char* attack     = "attack";
    inline constexpr const char* hold       = "hold";
    inline constexpr const char* release    = "release";
    inline constexpr const char* lookahead  = "lookahead";
    inline constexpr const char* schp       = "schp";
    inline constexpr const char* detector   = "detector";
    inline constexpr const char* adapt      = "adapt";
    inline constexpr const char* mode       = "mode";
    inline constexpr const char* scsource   = "scsource";
    inline constexpr const char* bypass     = "bypass";

    /** Version hint of every parameter identifier. */
    inline constexpr int versionHint = 1;
}

/** Properties of the parameter tree's root that are saved with the state but are no parameters. */
namespace StateIDs
{
    /** The editor's window size in percent (50, 75 or 100), written by the editor's size menu. */
    inline constexpr const char* uiSizePercent = "uiSizePercent";
}
