// Types of the part of three.js the 3-D plan uses (the package ships none).
declare module 'three' {
  export const SRGBColorSpace: string
  export const DoubleSide: number

  export class Color {
    constructor(color?: string | number)
  }

  export class Vector3 {
    x: number
    y: number
    z: number
    set(x: number, y: number, z: number): this
  }

  export class Euler {
    x: number
    y: number
    z: number
  }

  export class EventDispatcher {
    addEventListener(type: string, listener: () => void): void
    removeEventListener(type: string, listener: () => void): void
  }

  export class Object3D extends EventDispatcher {
    position: Vector3
    rotation: Euler
    scale: Vector3
    renderOrder: number
    name: string
    userData: Record<string, unknown>
    add(...objects: Object3D[]): this
    remove(...objects: Object3D[]): this
    lookAt(x: number, y: number, z: number): void
    updateMatrixWorld(force?: boolean): void
    traverse(callback: (object: Object3D) => void): void
  }

  export class Group extends Object3D {}

  export class Scene extends Object3D {
    background: Color | null
  }

  export class BufferGeometry {
    dispose(): void
  }

  export class BoxGeometry extends BufferGeometry {
    constructor(width?: number, height?: number, depth?: number)
  }

  export class EdgesGeometry extends BufferGeometry {
    constructor(geometry: BufferGeometry)
  }

  export class Texture {
    colorSpace: string
    anisotropy: number
    needsUpdate: boolean
    dispose(): void
  }

  export class CanvasTexture extends Texture {
    constructor(canvas: HTMLCanvasElement)
  }

  export interface MaterialParameters {
    color?: string | number | Color
    transparent?: boolean
    opacity?: number
    depthWrite?: boolean
    depthTest?: boolean
    side?: number
    map?: Texture | null
  }

  export class Material {
    transparent: boolean
    opacity: number
    dispose(): void
  }

  export class MeshLambertMaterial extends Material {
    constructor(parameters?: MaterialParameters)
  }

  export class MeshBasicMaterial extends Material {
    constructor(parameters?: MaterialParameters)
  }

  export class LineBasicMaterial extends Material {
    constructor(parameters?: MaterialParameters)
  }

  export class SpriteMaterial extends Material {
    constructor(parameters?: MaterialParameters)
    map: Texture | null
  }

  export class Mesh extends Object3D {
    constructor(geometry: BufferGeometry, material: Material | Material[])
    geometry: BufferGeometry
    material: Material | Material[]
  }

  export class LineSegments extends Object3D {
    constructor(geometry: BufferGeometry, material: Material)
  }

  export class Sprite extends Object3D {
    constructor(material: SpriteMaterial)
    center: { set(x: number, y: number): void }
  }

  export class Light extends Object3D {
    intensity: number
  }

  export class AmbientLight extends Light {
    constructor(color?: string | number, intensity?: number)
  }

  export class DirectionalLight extends Light {
    constructor(color?: string | number, intensity?: number)
  }

  export class HemisphereLight extends Light {
    constructor(sky?: string | number, ground?: string | number, intensity?: number)
  }

  export class Camera extends Object3D {}

  export class PerspectiveCamera extends Camera {
    constructor(fov?: number, aspect?: number, near?: number, far?: number)
    fov: number
    aspect: number
    near: number
    far: number
    updateProjectionMatrix(): void
  }

  export interface WebGLRendererParameters {
    canvas?: HTMLCanvasElement
    context?: WebGL2RenderingContext
    antialias?: boolean
  }

  export class WebGLRenderer {
    constructor(parameters?: WebGLRendererParameters)
    domElement: HTMLCanvasElement
    setPixelRatio(ratio: number): void
    setSize(width: number, height: number, updateStyle?: boolean): void
    setClearColor(color: string | number, alpha?: number): void
    render(scene: Object3D, camera: Camera): void
    dispose(): void
  }
}

declare module 'three/examples/jsm/controls/OrbitControls.js' {
  import type { Camera, EventDispatcher, Vector3 } from 'three'

  export class OrbitControls extends EventDispatcher {
    constructor(object: Camera, domElement?: HTMLElement | null)
    target: Vector3
    enableDamping: boolean
    screenSpacePanning: boolean
    minDistance: number
    maxDistance: number
    maxPolarAngle: number
    update(): boolean
    dispose(): void
  }
}
