// The storm's weather script: rain that follows the mower, its sound, and now and then a
// lightning flash with thunder. ONKILL takes the rain away when the weather changes.
void OnCreate()
{
int i_rain = -1;
int i_rain_sound = 0;
int i_weather = -1;
int i_player = -1;
int i_bolt = -1;
int i_wait = 0;
float f_x = 0.0;
float f_z = 0.0;
vector3 v_sky;
vector3 v_ground;
}

void OnKill()
{
if (i_rain != -1)
{
EntKill(i_rain);
}
if (i_rain_sound != 0)
{
SoundKill(i_rain_sound);
}
}

void Main()
{
i_weather = EntGetByName("Weather");
i_player = EntGetByName("Player");
i_rain = CreateParticle("script\\rain.pss");
if (i_player != -1)
{
EntSetFollow(i_rain, i_player);
}
i_rain_sound = SoundPlayInstance("sound\\rain.wav");
SoundStayAlive(i_rain_sound, 1);
SoundPlayH(i_rain_sound, 0);

storm:
i_wait = RandomRange(4000, 9000);
Wait(i_wait);
f_x = FRandomRange(5.0, 55.0);
f_z = FRandomRange(5.0, 35.0);
v_sky = MakeVector3(f_x, 60.0, f_z);
v_ground = MakeVector3(f_x, 0.0, f_z);
i_bolt = CreateLightning("", v_sky, v_ground);
EntWeatherFlash(i_weather, 180);
Wait(250);
EntKill(i_bolt);
SoundPlay("sound\\thunder.wav");
goto storm;
}
