// Addresses of the service's pages that the interface opens in the system
// browser. A build can point them elsewhere through the VITE_ variables.
const serviceSite = 'https://cloud.velmora.example'

function setting(value: string | undefined, fallback: string): string {
  return value && value.trim() !== '' ? value.trim() : fallback
}

export const links = {
  /** 《用户服务协议》 */
  agreement: setting(import.meta.env.VITE_AGREEMENT_URL, `${serviceSite}/agreement`),
  /** 《隐私政策》 */
  privacy: setting(import.meta.env.VITE_PRIVACY_URL, `${serviceSite}/privacy`),
} as const
