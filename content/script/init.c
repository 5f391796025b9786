// The start script: sets up the screen, explains the keys, and runs the lawns one after
// another: load the zone and its weather, put the mower at the zone's start marker, wait until
// the "Mow" area is done, pay the player, save, and offer to mow again, go on or quit.
// Paths are written with doubled backslashes: a backslash before 'n' would start a new line.
void OnCreate()
{
global int g_i_level = 1;
global int g_i_lawns_mown = 0;
global int g_i_meter = -1;
global int g_i_weather = -1;
global int g_i_mower = -1;
int i_box = -1;
int i_choice = -1;
int i_money = 0;
int i_pay = 0;
int i_start = -1;
float f_progress = 0.0;
float f_reputation = 0.0;
float f_x = 0.0;
float f_y = 0.0;
float f_z = 0.0;
vector3 v_start;
}

// The pointer, the version, the progress meter with its label, the weather thing and the music.
void MakeInterface()
{
int i_mouse = CreateEntMouse("Mouse");
EntSetSprite(i_mouse, "interface\\cursor.dds");
EntPicBrandVersion(i_my_id);
int i_back = CreateEntPic("MeterBack");
EntSetSprite(i_back, "interface\\meter_back.dds");
EntSetXY(i_back, 272.0, 560.0);
EntSetLayer(i_back, 30);
g_i_meter = CreateEntPicMeter("PROGRESS", 1, 0.0);
EntSetSprite(g_i_meter, "interface\\meter.dds");
EntSetXY(g_i_meter, 272.0, 560.0);
EntSetLayer(g_i_meter, 31);
int i_label = CreateEntPic("MeterLabel");
EntSetFastText(i_label, 0, "Lawn mown");
EntSetXY(i_label, 276.0, 544.0);
EntSetLayer(i_label, 32);
g_i_weather = CreateEntWeather("Weather");
SoundMusicPlay("sound\\theme.mid", 0);
}

// What the last lawn left behind: its items (the weather script among them) and the mower.
// This script's own item outlives the kill: its pause level is above the current one.
void ClearLevel()
{
EntKillAllItems();
if (g_i_mower != -1)
{
EntKill(g_i_mower);
g_i_mower = -1;
}
}

// The zone of the current level with its items, the mower at the start marker, then the
// weather (whose script may look for the mower).
void StartLevel()
{
if (g_i_level == 1)
{
ZoneLoad("data\\zones\\lawn.zon");
}
if (g_i_level == 2)
{
ZoneLoad("data\\zones\\storm.zon");
}
EntMeterSet(g_i_meter, 0.0);
g_i_mower = CreateEntMower("Player");
i_start = EntGetByName("MowerStart");
v_start = EntGetPosition(i_start);
f_x = Vector3GetX(v_start);
f_y = Vector3GetY(v_start);
f_z = Vector3GetZ(v_start);
f_y += 1.0;
v_start = MakeVector3(f_x, f_y, f_z);
EntSetPosition(g_i_mower, v_start);
EntSetDirection(g_i_mower, 1.57);
if (g_i_level == 1)
{
EntWeatherLoad(g_i_weather, "data\\weather\\sunny.wth");
ShowMessage("The Front Lawn");
}
if (g_i_level == 2)
{
EntWeatherLoad(g_i_weather, "data\\weather\\storm.wth");
ShowMessage("The Storm Paddock");
}
}

// The lawn is done: engine off, a fanfare, the pay and the reputation, and a save.
void FinishLevel()
{
EntMowerSetPower(g_i_mower, 0);
SoundPlay("sound\\done.wav");
ShowMessage("Lawn finished!");
i_pay = 50;
if (g_i_level == 2)
{
i_pay = 80;
}
i_money = MoneyMod(i_pay);
f_reputation = ReputationMod(5.0);
g_i_lawns_mown += 1;
SaveGame("Pellovar: a lawn mown", "save1.dat");
}

void OfferNext()
{
i_choice = CreateDialogChoice("Next");
DialogSetStyleMow(i_choice);
DialogChoiceAdd(i_choice, 1, "Mow this lawn again");
if (g_i_level == 1)
{
DialogChoiceAdd(i_choice, 2, "Go on to the storm paddock");
}
if (g_i_level == 2)
{
DialogChoiceAdd(i_choice, 2, "Back to the front lawn");
}
DialogChoiceAdd(i_choice, 3, "Quit");
}

void Main()
{
EntSetPauseLevel(i_my_id, 10);
MakeInterface();
i_box = CreateDialog("Intro");
DialogSetStyleMow(i_box);
DialogSet(i_box, "Welcome to Pellovar!\n\nMow the striped grass of each lawn. Arrow keys drive, S starts and stops the engine, hold V to turn faster, Tab changes the camera.\n\nMind the gnomes. Press Enter to begin.");
DialogWaitForOk(i_box);
EntKill(i_box);

level:
ClearLevel();
Wait(50);
StartLevel();

mowing:
Wait(250);
f_progress = EntMeterGet(g_i_meter);
if (f_progress < 1.0)
{
goto mowing;
}

FinishLevel();
Wait(1500);
i_box = CreateDialog("Done");
DialogSetStyleMow(i_box);
DialogSet(i_box, "Lawn finished!\n\nYou were paid $i_pay$ and now have $i_money$ in the bank.\nLawns mown so far: $g_i_lawns_mown$. The game is saved.");
DialogWaitForOk(i_box);
EntKill(i_box);
OfferNext();
DialogChoiceWait(i_choice);
EntKill(i_choice);
if (g_i_last_choice == 3)
{
PostQuitMessage();
return;
}
if (g_i_last_choice == 2)
{
g_i_level += 1;
if (g_i_level > 2)
{
g_i_level = 1;
}
}
goto level;
}
