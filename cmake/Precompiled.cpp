// The translation unit that precompiles the headers shared by every target (FW_FAST_BUILD).
