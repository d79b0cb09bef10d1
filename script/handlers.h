// One handler per command of the table; each reads its own parameters.
#pragma once

namespace korva::script {

// Flow: commands/flow.cpp
void Cmd_CALL();
// Handlers take no arguments. Each reads its parameters from ParamBuffer through NextParam or the
// Need checks, which end the run with a fatal report when a token does not fit.
void Cmd_CALLANDGOSUB();
void Cmd_DELAY();
void Cmd_DELAYUNTIL();
void Cmd_END();
void Cmd_EXIT();
void Cmd_GOSUB();
void Cmd_GOTO();
// IF and IFSET compare through CompareValues, with the operator token passed as it was read.
void Cmd_IF();
void Cmd_IFSET();
void Cmd_INTERPRET();
void Cmd_RETURN();

// Variables and arithmetic: commands/variables.cpp
void Cmd_COMPUTE();
void Cmd_VARFREE();
// ForEachVariable visits the variables in store order for VARLIST.
void Cmd_VARLIST();
void Cmd_VARPOP();
void Cmd_VARPUSH();
void Cmd_VARSET();

// Text: commands/strings.cpp
void Cmd_STRADDBACKSLASH();
void Cmd_STRFIND();
void Cmd_STRFIRST();
void Cmd_STRISLABEL();
void Cmd_STRISNUMERIC();
void Cmd_STRLCASE();
void Cmd_STRLENGTH();
void Cmd_STRLPAD();
void Cmd_STRLPADZERO();
void Cmd_STRPIECE();
void Cmd_STRREPEAT();
void Cmd_STRRPAD();
void Cmd_STRTRIM();
void Cmd_STRUCASE();

// Numbers and random numbers: commands/numbers.cpp
void Cmd_COMPUTEABS();
void Cmd_COMPUTESQRT();
void Cmd_RANDOM();
void Cmd_RANDOMIZE();

// Debug trace: commands/debugging.cpp
void Cmd_DEBUGFILE();
// The debug trace goes to a file held in one of the shared file slots; DebugSlot and SetDebugSlot
// keep which one, -1 when there is none.
void Cmd_DEBUGTEXT();

// System inquiries and settings: commands/system.cpp
void Cmd_SYSTEMCOLORS();
// The command line after the script name, the program's path and the script's name are held by
// ScriptCommandLine, ProgramPath and ScriptName.
void Cmd_SYSTEMCOMMANDLINE();
void Cmd_SYSTEMCURRENTEXE();
void Cmd_SYSTEMCURRENTSCRIPT();
void Cmd_SYSTEMDATETIME();
void Cmd_SYSTEMDISPLAYRESOLUTION();
void Cmd_SYSTEMMEMORY();
void Cmd_SYSTEMOSMAJOR();
void Cmd_SYSTEMOSMINOR();
void Cmd_SYSTEMPLATFORM();
// SystemTimer counts milliseconds in an unsigned 32-bit value that wraps, so elapsed times are
// taken as differences.
void Cmd_SYSTEMTIMER();
// Sets the flag UseDirectSoundFlag reads; the screen commands then hand the script window to the
// looping-buffer sound back end.
void Cmd_SYSTEMUSEDIRECTSOUND();
void Cmd_SYSTEMUSEMMX();

// Screen and window: commands/screen.cpp
void Cmd_SCREENADJUSTXY();
void Cmd_SCREENBOX();
void Cmd_SCREENCLEAR();
void Cmd_SCREENFADEOUTCLEAR();
void Cmd_SCREENFADESPEED();
void Cmd_SCREENFILLEDBOX();
void Cmd_SCREENFORCEPALETTEZEROBLACK();
void Cmd_SCREENGETBRIGHTESTPALETTEINDEX();
void Cmd_SCREENGETDARKESTPALETTEINDEX();
void Cmd_SCREENGETPIXEL();
void Cmd_SCREENGRAPHICS();
void Cmd_SCREENHEIGHT();
void Cmd_SCREENINFO();
void Cmd_SCREENLINE();
void Cmd_SCREENPALETTELOCK();
void Cmd_SCREENSETPIXEL();
void Cmd_SCREENSETTINGS();
void Cmd_SCREENTEXT();
void Cmd_SCREENWIDTH();
void Cmd_SCREENWINDOWAUTOPAUSE();
void Cmd_SCREENWINDOWBORDER();
void Cmd_SCREENWINDOWHASFOCUS();
void Cmd_SCREENWINDOWHPAL();
void Cmd_SCREENWINDOWHWND();
void Cmd_SCREENWINDOWPOS();
void Cmd_SCREENWINDOWTITLE();

// Bitmaps: commands/bitmap.cpp
void Cmd_BITMAPALLOC();
// Bitmap handles are 9000 plus a slot; BitmapParam can accept 0 as "none" and then gives -1.
void Cmd_BITMAPBOX();
void Cmd_BITMAPCHANGECOLOR();
void Cmd_BITMAPCLEAR();
void Cmd_BITMAPFADEINPALETTE();
void Cmd_BITMAPFILLEDBOX();
void Cmd_BITMAPFREE();
void Cmd_BITMAPFROMSCREEN();
void Cmd_BITMAPGETBRIGHTESTPALETTEINDEX();
void Cmd_BITMAPGETDARKESTPALETTEINDEX();
void Cmd_BITMAPGETPALETTE();
void Cmd_BITMAPGETPALETTEVALUE();
void Cmd_BITMAPGETPIXEL();
void Cmd_BITMAPHEIGHT();
void Cmd_BITMAPLINE();
void Cmd_BITMAPLIST();
void Cmd_BITMAPPALETTETOPALETTE();
void Cmd_BITMAPSETPALETTE();
void Cmd_BITMAPSETPALETTEVALUE();
void Cmd_BITMAPSETPIXEL();
void Cmd_BITMAPTOBITMAP();
void Cmd_BITMAPTOBITMAPMASK();
void Cmd_BITMAPTOBITMAPMERGE();
void Cmd_BITMAPTOBITMAPTRANS();
void Cmd_BITMAPTOSCREEN();
void Cmd_BITMAPTOSCREENMASK();
void Cmd_BITMAPTOSCREENMERGE();
void Cmd_BITMAPTOSCREENTRANS();
void Cmd_BITMAPWIDTH();

// Files: commands/files.cpp
void Cmd_FILEAPPEND();
// Script file handles are 5000 plus a slot of the shared file table; FileParam reads one and gives
// the slot of a file in use.
void Cmd_FILECLOSE();
void Cmd_FILECOPY();
void Cmd_FILECREATE();
void Cmd_FILEDELETE();
void Cmd_FILEEOF();
void Cmd_FILEEXISTS();
void Cmd_FILEFIND();
void Cmd_FILEFINDNEXT();
void Cmd_FILEFULLPATH();
void Cmd_FILEGETATTRIB();
void Cmd_FILELIST();
void Cmd_FILEOPEN();
void Cmd_FILEPIECES();
void Cmd_FILEREAD();
void Cmd_FILERENAME();
void Cmd_FILESETATTRIB();
void Cmd_FILESIZE();
void Cmd_FILETEMP();
void Cmd_FILEWRITE();

// Directories: commands/directories.cpp
void Cmd_DIRCHANGE();
void Cmd_DIRCURRENT();
void Cmd_DIREXISTS();
void Cmd_DIRMAKE();
void Cmd_DIRREMOVE();

// Drives: commands/drives.cpp
void Cmd_DRIVEAVAIL();
void Cmd_DRIVESIZE();
void Cmd_FILECDROM();
void Cmd_FILEREMOTE();
void Cmd_FILEREMOVABLE();

// Programs and the environment: commands/programs.cpp
void Cmd_ENVGET();
void Cmd_ENVSET();
void Cmd_EXECUTE();

// Printing: commands/printing.cpp
void Cmd_PRINTBEGIN();
// The print device's pipe takes one of the 64 shared file slots through FileSlotAdopt, so it
// competes with script files and the debug file.
void Cmd_PRINTEND();
void Cmd_PRINTPAGEADV();

// Multimedia command strings: commands/mci.cpp
void Cmd_MCISENDSTRING();

// Speaker tone: commands/sound.cpp
void Cmd_SOUND();

// Text and fonts: commands/text.cpp
void Cmd_BITMAPTEXT();
// Until a script window exists, text goes to TextOut; PrintText draws at the text cursor and cuts
// the text at the right edge.
void Cmd_TEXT();
void Cmd_TEXTBACKCOLOR();
// The lines after TEXTBEGIN are handed out as written by NextTextLine until the TEXTEND line or
// the end of the level.
void Cmd_TEXTBEGIN();
void Cmd_TEXTCOLOR();
void Cmd_TEXTFONTFROMBITMAP();
void Cmd_TEXTNOCR();
void Cmd_TEXTSETXY();
void Cmd_TEXTTRANSCOLOR();
void Cmd_TEXTX();
void Cmd_TEXTY();

// Keyboard and typed input: commands/input.cpp
void Cmd_INPUTCHAR();
// WaitForInput is the INPUTCHAR wait: it gives a key name, a clicked area's name, LEFT MOUSE,
// RIGHT MOUSE, or DELAY once a limit has passed.
void Cmd_INPUTCHARORDELAY();
void Cmd_INPUTMSGWIN();
void Cmd_INPUTSTR();
void Cmd_INPUTSTRWIN();

// Mouse areas and the pointer: commands/mouse.cpp
void Cmd_MOUSEADD();
// A left click in WaitForInput is turned into the name of the mouse area under the pointer through
// AreaAt; a click outside every area gives LEFT MOUSE.
void Cmd_MOUSEAREA();
void Cmd_MOUSEMODE();
void Cmd_MOUSEPOP();
void Cmd_MOUSEPRESENT();
void Cmd_MOUSEPUSHANDREMOVEALL();
void Cmd_MOUSEREMOVE();
void Cmd_MOUSEREMOVEALL();
void Cmd_MOUSESETXY();
void Cmd_MOUSEX();
void Cmd_MOUSEY();

// Animations: commands/animation.cpp, commands/animation_play.cpp
void Cmd_ANIMATIONADVANCE();
void Cmd_ANIMATIONADVANCENOPALETTE();
void Cmd_ANIMATIONBACKTOSTART();
void Cmd_ANIMATIONCLOSE();
void Cmd_ANIMATIONDELAY();
void Cmd_ANIMATIONFRAMES();
void Cmd_ANIMATIONGOTO();
void Cmd_ANIMATIONHEIGHT();
void Cmd_ANIMATIONLIST();
void Cmd_ANIMATIONLOADTOBITMAP();
// Animation handles are 3000 plus a slot, read and checked by AnimationParam.
void Cmd_ANIMATIONOPEN();
void Cmd_ANIMATIONPLAY();
void Cmd_ANIMATIONSTILLDELAY();
void Cmd_ANIMATIONTOBITMAP();
void Cmd_ANIMATIONTOSCREEN();
void Cmd_ANIMATIONTRACKS();
void Cmd_ANIMATIONWIDTH();

} // namespace korva::script
