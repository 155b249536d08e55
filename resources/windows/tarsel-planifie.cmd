@rem Starts Tarsel as a scheduled task does, its report added to tarsel-bilan.txt in the user's
@rem folder; the exit code is Tarsel's.
@"%~dp0tarsel.exe" 2>> "%USERPROFILE%\tarsel-bilan.txt"
