{ Test stand-in for the graphics unit the generated Pascal programs use:
  graphics always starts, and PUTPIXEL writes "x y colour" on a line. }
unit Graph;

interface

const
  CGA = 1;
  EGA = 3;
  EGA64 = 4;
  VGA = 9;
  CGAHi = 4;
  VGAHi = 2;
  grOk = 0;

procedure DetectGraph(var Driver, Mode: Integer);
procedure InitGraph(var Driver, Mode: Integer; const Path: String);
function GraphResult: Integer;
procedure PutPixel(X, Y: Integer; Colour: Word);
procedure CloseGraph;

implementation

procedure DetectGraph(var Driver, Mode: Integer);
begin
  Driver := VGA;
  Mode := VGAHi;
end;

procedure InitGraph(var Driver, Mode: Integer; const Path: String);
begin
end;

function GraphResult: Integer;
begin
  GraphResult := grOk;
end;

procedure PutPixel(X, Y: Integer; Colour: Word);
begin
  WriteLn(X, ' ', Y, ' ', Colour);
end;

procedure CloseGraph;
begin
end;

end.
