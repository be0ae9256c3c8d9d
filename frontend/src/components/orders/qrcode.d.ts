// The part of the QR-code package the share links use.
declare module 'qrcode' {
  interface QRCodeOptions {
    margin?: number
    width?: number
    errorCorrectionLevel?: 'L' | 'M' | 'Q' | 'H'
  }
  const QRCode: { toDataURL(text: string, options?: QRCodeOptions): Promise<string> }
  export default QRCode
}
