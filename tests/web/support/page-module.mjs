// The module that the page embeds: its script holds it as base64, which begins with WebAssembly's
// magic number, "\0asm".
export function moduleOf(page) {
  const base64 = /"(AGFzbQ[A-Za-z0-9+/]*=*)"/.exec(page)[1];
  return Buffer.from(base64, "base64");
}
