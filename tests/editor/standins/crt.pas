{ Test stand-in for the console unit the generated Pascal programs use:
  READKEY returns Enter at once. }
unit Crt;

interface

function ReadKey: Char;

implementation

function ReadKey: Char;
begin
  ReadKey := #13;
end;

end.
