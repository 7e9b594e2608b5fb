# The presets come from the one shared preset library the program uses too.
fw_add_preference_pane(NAME FWTPresets LIBS FWTPresetModel DXFoundation)
