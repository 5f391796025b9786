// The garden sign: touching it shows what it says, at most every five seconds.
void OnCreate()
{
int i_ready = 1;
SetOnTouch(i_my_id, 1);
}

void OnTouch()
{
if (i_ready == 1)
{
i_ready = 0;
ShowMessage("Please keep off the flower beds. Mow the stripes only.");
}
}

void Main()
{
again:
Wait(5000);
i_ready = 1;
goto again;
}
